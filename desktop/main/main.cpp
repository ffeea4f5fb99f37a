// The program's entry point; it reads no arguments.
#include "desktop/run.h"

int main() { quandrel::main(); }
