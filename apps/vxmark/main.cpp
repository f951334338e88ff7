#include <cstdio>

int main()
{
    std::printf("vxmark %s\n", VX_VERSION);
    return 0;
}
