#include "renamelist/subst_table.h"
