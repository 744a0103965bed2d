// stb_image's code: Linux links Debian's libstb; the Windows build has only its header, so the
// decoder the logo uses (PNG, JPEG) is compiled here.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb_image.h>
