#include "renaming/apply_renames.h"
