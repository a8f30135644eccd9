#include "renaming/log_location.h"

#include <gtest/gtest.h>
