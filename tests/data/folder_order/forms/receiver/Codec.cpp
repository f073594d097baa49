#include "receiver/forms/Editor.h"
