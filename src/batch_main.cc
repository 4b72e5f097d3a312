#include "platform.h"
#include "run.h"

// Every argument names a file to convert.
int main(int argc, char** argv)
{
    return run_binconv_batch(program_arguments(argc, argv));
}
