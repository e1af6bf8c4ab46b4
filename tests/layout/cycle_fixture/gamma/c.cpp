#include "alpha/a.h"
