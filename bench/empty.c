/* The cheapest program there is: its start-up is the yardstick for hopdir's. */
int main(void) { return 0; }
