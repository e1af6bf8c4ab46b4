#include "demo.h"

// This family's demo arrives with the family.
void RunXmpDemo(const DemoContext&) {}
