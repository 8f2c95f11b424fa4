// Calls nothing outside its library.
int EngineSum(int a, int b) { return a + b; }
