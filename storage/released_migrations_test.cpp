// Every released migration, pinned by the SHA-384 of its text.
//
// A shop's file records the checksum of each migration it ran, and the runner refuses a
// file whose recorded text differs ("La migración N … ha sido modificada"). So a single
// changed byte in a released text, whether typed by hand or produced by a tidied-up
// helper that builds the text, would make every existing shop refuse to open. This
// table fails the tests first.
//
// Releasing a migration: add its line here with the digest the failure message prints.
// A line is never changed or removed afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "storage/crypto.h"
#include "storage/migrations.h"
#include "storage/postgres_migrations.h"

namespace zelmora::storage {
namespace {

using Digests = std::map<std::int64_t, std::string>;

// The SQLite shop file ("sqlite:optica.db").
const Digests kShop = {
    {1, "97ceae828ceafd026a561465b8de378f0c22ca634a714e2802bf651074ef5aad58e4409de05e1c177c163251602a0853"},
    {2, "d10fb050cb22547da1f9259a1ad7eb6d40c91435667668a1c4087fe88b88807ab827fda3b48070ac1bd08e299e2dfacf"},
    {3, "5b5c051653043a6fcd7c5495170c62aa282a448fa57c491ed0d122af743828c4f24e68f7bcf840f26d1496626703faa1"},
    {4, "168be4fa4b511e92e515d065847fcbd16f531ddfc69a4ae4c632dc67edc7b70ee57788e19fc8bb9943de1d5fb652baef"},
    {5, "7c47f6716ebcfbd02415834c03ab9f49525c1e8c491c25950ae968e4f9b047cc7e1bce591e369912aa213474410bee86"},
    {6, "7941c47987672a179b5bdc3c76ce7d6686c71d189825fce19e8a2d78024f381e3fc82f282ac3c704f2e1f6e6a267f9d3"},
    {7, "ad88b4fa9c0ca6bd4ddc44c01645219cda56c03c33b8cdcad635e029a4d1066b1bbab3b3c4bc86688f0c21b89fb1008a"},
    {8, "b4e4e0242196e2253d014c1bd7f98a3f575e91346ec55222750f6c18194231c356b853dcb4ac6e01795c92f86aaa2866"},
    {9, "43e1ae76a12dacb8f5140a16b71fbbb21bec8c6592b758baddd38c4cdaad19dad7cebeb30fab267ae3b016f01c7133cb"},
    {10, "6cd594ca8b10dc51dd48faf2764a5270ce1d87c2f326cf994e0f1f9a0c64d863b6160845b7b930e03238a6039698498c"},
    {11, "e33ef67710fb064c0330f6b6003dceeff586089c68eee36eeea82300e0735574649e8066a8e3a83b5b1499bef4cd97a6"},
    {12, "7cfd44db5d06ec79c74b5a05745ca8344bcc3f8365624cfa4e4e7a687b0549b3157ef96c3331d4cf587fab6379521584"},
    {13, "6bccc6852fb92893c33876d69fb742298c1c8ebf035ccee5ab69d8001cfe2bd5cf6d58ee9de025729328536ecdd662e4"},
    {14, "735032b34b0020e4ca49a462b46d9f57d8dd609756934b4eb4479455d10fce143ec167cf83bfcab53c258750df71dfbd"},
    {15, "48cd7f951c99ac1baa7ac0f59b51899ef54e809119d0a081f390febc9d6c4caefd3318685333a3e208f5b2157ab3e916"},
    {16, "3b557c504cac26bf5649179664b30643e23a5ee6bfaa840e9afe85a4b99b787b47373e05a20634412247cce6c799b485"},
    {17, "d118e82f1373c3814b49ca1037481f29fe7926783f29cd573501137caf724d412f1b94ad853819ca110deef2aa623c81"},
    {18, "ede391b386fbc940a88787c2d1a9d581da8ba1fece6dfa8db1446dac67f7986405cf7d9689a16006cca75bfd7ac6eacc"},
    {19, "b43a15d0e14d3b3e6bb5dc00b595a14cdf0bd55d70967d0512fca85cd9479fda0a84d73b788b362975bd2675e578d099"},
    {20, "9e412d473dffaf614be5a2a4377afa2981495bf0d5daac057cba74fc037109cacdf1df52b3934f951e46553ba8dc81f8"},
    {21, "fceb92868be37e5dcc218e80cd50b6d7d6fd788369b5ee4352573ee28da54d1057e27b8c53ac9b6399798773781caa7e"},
    {22, "e72109065fc5273bacb6308ede5691881131e744be896a1563143439d866ea4c3ffb96ea8ed576f10817b8dc2ea0df8e"},
    {23, "1277810118edccdaeb9c60c340d4923e4ab04c12583b7998b0ff95948a719f1e6da8ac7de1276ed2aeb642a1ade3b879"},
    {24, "5b17391bda2c96379f98f23b3a9edba33da6753fb05762b9a0a879f0b87776b9075931bb07283844cee1daa5ad4c2e13"},
    {25, "0579b2b819ea3fb03ce640e387a6c683b813fed3b3559ea41535408ddbff3967f69957b28b01c88fad9a338b8da3271b"},
    {26, "f6076c68fc3d92744c44801abe14e5a68d8c0b23bc29b24a356fc4d431ca9522c07f8f44bd8bd8d86063655802ac876f"},
    {27, "7c5ac8405d134a77351e0bd08d0f101ee3bb35f0ff2ed1b7c8abcdafae74c311d399e16ad8a4ce4d8172ed9cea868eb5"},
    {28, "ae4665f28f39b4929476ce1cdc07bb46c3413e95c1b875f48efc644db7b06ef96d870c4a0b9d5cd7d8868b0c3d2c575c"},
    {29, "5c9255d48e97c91608dcb4a5cda384dea15ec9238f2eb941ee418faf90000612b6e0d92668b1c8cf2021dc88b1240fe6"},
    {30, "30e672499954537d787a09db3a82e4e93cce4f489abc5b3cd1da2467497b3e7198b819bc4c3a3c994b75381ed00e0fa1"},
    {31, "255f40d165983748852e85995e94e96d81486025e2d30d3ad42acb0299de731eb6d88cc22bb7b855e00d1f7dfda6312d"},
    {32, "f95694bd364e0cd9dde10f74ba276401c64b752320f532bc2ab3a559854c20d9768495e60ebafb69b9334d2d6c0cca45"},
};

// One óptica's schema in the multi-shop service.
const Digests kPostgresShop = {
    {1, "4614f3dfb7d3630cc7a3707070d6af795e8ea885bab3425f1ae4a597ff2ebd426f42b3b70da2d5cf4e30b472eedd050a"},
    {2, "faa4f0f494c704622d8ca3aa3f6b0325f325235273f3fa2a24da497bfa27ea2a1a2e216a5036d99136db22036b821d24"},
    {3, "7c5ac8405d134a77351e0bd08d0f101ee3bb35f0ff2ed1b7c8abcdafae74c311d399e16ad8a4ce4d8172ed9cea868eb5"},
    {4, "75eb08a668c02e410c70cd1aabe1a2dec3a4c28739b86e8381ff61a2516090f9720c18e38477845dba0ee46bfd29db32"},
    {5, "5c9255d48e97c91608dcb4a5cda384dea15ec9238f2eb941ee418faf90000612b6e0d92668b1c8cf2021dc88b1240fe6"},
    {6, "30e672499954537d787a09db3a82e4e93cce4f489abc5b3cd1da2467497b3e7198b819bc4c3a3c994b75381ed00e0fa1"},
    {7, "0fe2e5ef9a34b3b17154606d4af35e658a852f0ed57d9315ff7cc48832a757cbbd3d17b0a9be7c1ba2d290b1719b7300"},
    {8, "f9b77895786e9724bbdd68f8b7255659202bd018456029a3eb51dd8e62710c2bb9f91b2f8c51e0eb2219096ba8d2c568"},
};

// The multi-shop service's own schema.
const Digests kHub = {
    {1, "211ed435e2e2a9c760d7bcc9d005a473dbe590a0ac94357aa25dd6ff61a59299e98003ddc248b9f3523db05fe43d44bb"},
    {2, "4d4458085b971426b7caffd4160ffb14e7cf288b9c8cb92dcb8e0f7bd68e4323382ad3dbc39ea2c0d1f9bd784e42c2b7"},
    {3, "5d71ff5745e938e3fa65de058782d032dce93dc2bfb39fffb69df5fd4ff1a8712c014eb7b42ae6f4dc3017a046afdb7e"},
};

void expectPinned(const char* list, const std::vector<Migration>& migrations, const Digests& pinned) {
  std::map<std::int64_t, const Migration*> byVersion;
  for (const auto& m : migrations) byVersion[m.version] = &m;
  for (const auto& [version, digest] : pinned) {
    auto it = byVersion.find(version);
    ASSERT_NE(it, byVersion.end()) << list << ": released migration " << version << " is missing";
    EXPECT_EQ(sha384Hex(it->second->sql), digest)
        << list << ": released migration " << version << " (" << it->second->description
        << ") changed; a released text must stay byte for byte as shipped";
  }
  for (const auto& m : migrations) {
    EXPECT_TRUE(pinned.count(m.version))
        << list << ": migration " << m.version << " (" << m.description
        << ") is not pinned yet; when released, add {" << m.version << ", \"" << sha384Hex(m.sql)
        << "\"}";
  }
}

TEST(ReleasedMigrations, ShopTextsAreTheOnesShipped) {
  expectPinned("shop", shopMigrations(), kShop);
}

TEST(ReleasedMigrations, PostgresShopTextsAreTheOnesShipped) {
  expectPinned("postgres shop", postgresShopMigrations(), kPostgresShop);
}

TEST(ReleasedMigrations, HubTextsAreTheOnesShipped) {
  expectPinned("hub", hubMigrations(), kHub);
}

}  // namespace
}  // namespace zelmora::storage
