#include <cstdio>
int main() { std::puts("paddock: headless runner"); return 0; }
