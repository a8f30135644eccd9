#include "renamelist/rename_rows.h"

#include <gtest/gtest.h>
