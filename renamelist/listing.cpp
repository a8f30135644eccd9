#include "renamelist/listing.h"
