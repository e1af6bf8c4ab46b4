#include "alpha/a.h"
#include "gamma/c.h"
#include "qk_public.h"
