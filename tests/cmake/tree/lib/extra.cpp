// Returns the constant 3 without calling anything else.
int Extra() { return 3; }
