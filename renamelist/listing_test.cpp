#include "renamelist/listing.h"

#include <gtest/gtest.h>
