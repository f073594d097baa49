#include "platform/../app/Status.h"
