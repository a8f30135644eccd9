#include "platform/name_codec.h"

#include <gtest/gtest.h>
