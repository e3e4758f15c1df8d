// zbind: puts the toolchain's executable header in front of an ELF image.
//
//   zbind IMAGE OUT
//
// The header is a DOS header ("MZ", its size in paragraphs at bytes 8-9)
// holding the stub text at offset 64 and the version digit at offset 104,
// followed by the bound-image record ("vaq", the image's offset at bytes
// 18-21).  The image starts on a page boundary so that it can be mapped.
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zbind IMAGE OUT\n");
        return 2;
    }
    std::FILE *pfIn = std::fopen(argv[1], "rb");
    if (!pfIn) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> image;
    unsigned char ab[65536];
    for (size_t cb; (cb = std::fread(ab, 1, sizeof(ab), pfIn)) > 0;)
        image.insert(image.end(), ab, ab + cb);
    std::fclose(pfIn);

    constexpr unsigned kParas = 8;              // 128-byte DOS header
    constexpr unsigned kImageOffset = 4096;
    std::vector<unsigned char> hdr(kImageOffset, 0);
    hdr[0] = 'M';
    hdr[1] = 'Z';
    hdr[8] = kParas & 0xff;
    hdr[9] = kParas >> 8;
    static const char szStub[] = "OS/2 executable module built for Zarvo v";
    std::memcpy(&hdr[64], szStub, sizeof(szStub) - 1);
    hdr[104] = '6';
    unsigned char *pbRec = &hdr[kParas * 16];
    std::memcpy(pbRec, "vaq", 3);
    pbRec[18] = kImageOffset & 0xff;
    pbRec[19] = (kImageOffset >> 8) & 0xff;
    pbRec[20] = (kImageOffset >> 16) & 0xff;
    pbRec[21] = (kImageOffset >> 24) & 0xff;

    std::FILE *pfOut = std::fopen(argv[2], "wb");
    if (!pfOut || std::fwrite(hdr.data(), 1, hdr.size(), pfOut) != hdr.size()
        || std::fwrite(image.data(), 1, image.size(), pfOut) != image.size() || std::fclose(pfOut) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
