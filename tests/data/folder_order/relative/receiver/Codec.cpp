#include "forms/Editor.h"
