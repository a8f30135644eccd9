#include "platform/text_decoding.h"

#include <gtest/gtest.h>
