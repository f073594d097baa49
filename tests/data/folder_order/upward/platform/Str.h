#pragma once
#include "receiver/Device.h"
