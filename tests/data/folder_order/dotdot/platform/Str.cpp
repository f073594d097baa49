#include "../app/Status.h"
