// A search header that includes only a lower layer: the layering check lets it pass.
#include "screens/screen_tables.h"
