#include "demo.h"

// This family's demo arrives with the family.
void RunErrorsDemo(const DemoContext&) {}
