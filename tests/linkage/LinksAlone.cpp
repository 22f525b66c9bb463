// Linking is the test; the program itself has nothing to do.
int main() {
    return 0;
}
