#include "renamelist/rename_rows.h"
