#include <app/Status.h>
