#include "platform/environment.h"

#include <gtest/gtest.h>
