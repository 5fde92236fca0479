// Bottom of a call chain, where the count starts at 1.
int Base() { return 1; }
