#include "renamelist/subst_table.h"

#include <gtest/gtest.h>
