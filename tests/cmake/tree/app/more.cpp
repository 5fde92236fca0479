// Adds one to Top(), the middle link of a call chain.
int Top();
int More() { return Top() + 1; }
