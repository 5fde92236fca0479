// Adds one to Base(), so with Base() at 1 it returns 2.
int Base();
int Top() { return Base() + 1; }
