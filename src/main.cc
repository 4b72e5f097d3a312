#include "run.h"

// Arguments are not used: everything the run needs comes from its three answers.
int main()
{
    return run_binconv();
}
