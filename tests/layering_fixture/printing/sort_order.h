// A printing header that reaches into search, beside it: the layering check must refuse it.
#include "search/conditions.h"
