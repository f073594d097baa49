// A shared library without any of the entries the program binds: under the
// name of a library that the program loads at first use, it stands for one
// that is missing or of another make.
extern "C" {
int kvx_no_entries = 0;
}
