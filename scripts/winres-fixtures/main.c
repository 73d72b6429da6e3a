/* The smallest program that carries the resources: no C runtime at all. */
int start(void) { return 0; }
