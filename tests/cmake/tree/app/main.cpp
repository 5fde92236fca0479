// Exits 0 when More() returns 3, otherwise 1.
int More();
int main() { return More() == 3 ? 0 : 1; }
