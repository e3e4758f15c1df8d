// The coefficients and tables of the exponentials, logarithms and cube
// roots.  Written by tools/mathgen/gen_exp_tables.py (see there how each is
// found); do not edit.
#pragma once

namespace math::coeffs {

// e^r = 1 + r + r c/(2 - c), c = r - r^2 (P1 + P2 r^2 + ... + P5 r^8), |r| <= ln2/2 (relative error 1.04e-18)
inline constexpr double kExpP[5] = {
    0x1.5555555555553p-3, -0x1.6c16c16c09e78p-9, 0x1.1566ab58eb1c0p-14,
    -0x1.bbd5295b94180p-20, 0x1.63ee64029adc8p-25,
};
// The same rounded to float.
inline constexpr float kExpPF[5] = {
    0x1.555556p-3f, -0x1.6c16c2p-9f, 0x1.1566acp-14f,
    -0x1.bbd52ap-20f, 0x1.63ee64p-25f,
};

// expm1: r1 = 1 + h (Q1 + Q2 h + ... + Q5 h^4), h = r^2/2 (relative error 9.43e-19)
inline constexpr double kExpm1Q[5] = {
    -0x1.111111111110fp-5, 0x1.a01a01a00bb76p-10, -0x1.4ce19a6e12eebp-14,
    0x1.0cfd553cfed6dp-18, -0x1.b075beb974076p-23,
};
// The same rounded to float.
inline constexpr float kExpm1QF[5] = {
    -0x1.111112p-5f, 0x1.a01a02p-10f, -0x1.4ce19ap-14f,
    0x1.0cfd56p-18f, -0x1.b075bep-23f,
};

// log(1+f) = 2s + s^3 (Lp1 + Lp2 s^2 + ... + Lp7 s^12), s = f/(2+f) (relative error 4.51e-18)
inline constexpr double kLog1pLp[7] = {
    0x1.5555555555558p-1, 0x1.999999999531dp-2, 0x1.2492492def90cp-2,
    0x1.c71c62e56b49ep-3, 0x1.7462b4feac935p-3, 0x1.39fe5042f69bdp-3,
    0x1.2b59369f7f33fp-3,
};
// The same rounded to float.
inline constexpr float kLog1pLpF[7] = {
    0x1.555556p-1f, 0x1.99999ap-2f, 0x1.24924ap-2f,
    0x1.c71c62p-3f, 0x1.7462b4p-3f, 0x1.39fe5p-3f,
    0x1.2b5936p-3f,
};

// 2^z = 1 + z (P1 + P2 z + ... + P5 z^4), |z| <= 1/512 (relative error 9.57e-21)
inline constexpr double kExp2P[5] = {
    0x1.62e42fefa39efp-1, 0x1.ebfbdff82c575p-3, 0x1.c6b08d73a1a05p-5,
    0x1.3b2ab8917555cp-7, 0x1.5c31c3e602c91p-10,
};
// 2^z = 1 + z (P1 + ... + P4 z^3), |z| <= 1/32 (relative error 5.02e-12)
inline constexpr double kExp2fP[4] = {
    0x1.62e42fee461a2p-1, 0x1.ebfbdffb53ef6p-3, 0x1.c6b3487ff33f0p-5,
    0x1.3b2ab6fb78c33p-7,
};

// Pairs T, e for i = 0..255: T = 2^(i/256 - 1/2 + e) exactly.
inline constexpr double kExp2Table[512] = {
    0x1.6a09e667f3bcdp-1, 0x1.c6cdcb8cfcc24p-54, 0x1.6b052fa75173ep-1,
    -0x1.aada2cd342900p-56, 0x1.6c012750bdabfp-1, 0x1.2cec326ee0b73p-56,
    0x1.6cfdcddd47645p-1, -0x1.cd152fc304554p-54, 0x1.6dfb23c651a2fp-1,
    0x1.bff379bac560ep-57, 0x1.6ef9298593ae5p-1, 0x1.0d4f348699267p-54,
    0x1.6ff7df9519484p-1, 0x1.85304766e7062p-55, 0x1.70f7466f42e87p-1,
    -0x1.9dccb590677c3p-58, 0x1.71f75e8ec5f74p-1, 0x1.1669aa6aea2d3p-55,
    0x1.72f8286ead08ap-1, 0x1.1f636e60ca2fbp-54, 0x1.73f9a48a58174p-1,
    0x1.08a8544a7c319p-54, 0x1.74fbd35d7cbfdp-1, -0x1.01f28f3ed6d87p-54,
    0x1.75feb564267c9p-1, 0x1.fe19bb8ecd7c4p-55, 0x1.77024b1ab6e09p-1,
    -0x1.b0df7b199d826p-54, 0x1.780694fde5d3fp-1, -0x1.7f77c42eaf147p-54,
    0x1.790b938ac1cf6p-1, -0x1.2e49ef3fc3a27p-54, 0x1.7a11473eb0187p-1,
    0x1.39ea4b4e0a91dp-55, 0x1.7b17b0976cfdbp-1, 0x1.b33a31cefd699p-54,
    0x1.7c1ed0130c132p-1, -0x1.e308095c8fab2p-54, 0x1.7d26a62ff86f0p-1,
    -0x1.130ff6d7e82a3p-54, 0x1.7e2f336cf4e62p-1, -0x1.fa03bd08bcda3p-57,
    0x1.7f3878491c491p-1, 0x1.fcbfd9b8bcf20p-56, 0x1.80427543e1a12p-1,
    0x1.1c4a6d87e2162p-54, 0x1.814d2add106d9p-1, -0x1.38bd3ab087882p-54,
    0x1.82589994cce13p-1, 0x1.c01c85abda967p-54, 0x1.8364c1eb941f7p-1,
    -0x1.869ec57356f88p-54, 0x1.8471a4623c7adp-1, 0x1.79da32bfd8963p-55,
    0x1.857f4179f5b21p-1, 0x1.a38bcdfa97920p-58, 0x1.868d99b4492edp-1,
    0x1.e0ce7d31c17b4p-54, 0x1.879cad931a436p-1, -0x1.494f5f00a618dp-55,
    0x1.88ac7d98a6699p-1, -0x1.80f72957b0484p-54, 0x1.89bd0a478580fp-1,
    -0x1.b822ce5c61b11p-54, 0x1.8ace5422aa0dbp-1, -0x1.56f6cd720fba3p-54,
    0x1.8be05bad61778p-1, -0x1.cbabb6df10102p-54, 0x1.8cf3216b5448cp-1,
    0x1.f530b22c146b2p-57, 0x1.8e06a5e0866d9p-1, 0x1.5678b261581edp-54,
    0x1.8f1ae99157736p-1, -0x1.42bc69235780fp-55, 0x1.902fed0282c8ap-1,
    -0x1.3e8f1d3d2ed6dp-54, 0x1.9145b0b91ffc6p-1, 0x1.b766e6aa0a1dfp-54,
    0x1.925c353aa2fe2p-1, 0x1.1b06301ef3fbfp-55, 0x1.93737b0cdc5e5p-1,
    0x1.565b633aaadeep-57, 0x1.948b82b5f98e5p-1, 0x1.b2c8ad636d047p-55,
    0x1.95a44cbc8520fp-1, 0x1.44c91b60b1f8dp-56, 0x1.96bdd9a7670b3p-1,
    0x1.91a99420a1e7ap-58, 0x1.97d829fde4e50p-1, 0x1.a58fa485235a1p-54,
    0x1.98f33e47a22a2p-1, -0x1.9e4bf979f39cap-56, 0x1.9a0f170ca07bap-1,
    0x1.f6ff7608a3078p-55, 0x1.9b2bb4d53fe0dp-1, 0x1.aced3c086ace9p-54,
    0x1.9c49182a3f090p-1, -0x1.984806660caa6p-56, 0x1.9d674194bb8d5p-1,
    0x1.2d72d9ec09aa5p-54, 0x1.9e86319e32323p-1, -0x1.582eb35cac3f3p-56,
    0x1.9fa5e8d07f29ep-1, 0x1.25c551918a750p-55, 0x1.a0c667b5de565p-1,
    0x1.125694bb46c7ep-54, 0x1.a1e7aed8eb8bbp-1, -0x1.9190f3b11997bp-54,
    0x1.a309bec4a2d33p-1, -0x1.38e88295250efp-54, 0x1.a42c980460ad8p-1,
    0x1.76dce520d757ap-54, 0x1.a5503b23e255dp-1, 0x1.99593455a26b5p-54,
    0x1.a674a8af46052p-1, -0x1.26959dc7d1a72p-57, 0x1.a799e1330b358p-1,
    -0x1.83bde4707301ap-54, 0x1.a8bfe53c12e59p-1, 0x1.23bf4e59c1a46p-54,
    0x1.a9e6b5579fdbfp-1, -0x1.d72d3f1e40a93p-55, 0x1.ab0e521356ebap-1,
    -0x1.54895b32439f7p-55, 0x1.ac36bbfd3f37ap-1, 0x1.b3ad1802c5436p-55,
    0x1.ad5ff3a3c2774p-1, -0x1.49662999dd625p-54, 0x1.ae89f995ad3adp-1,
    -0x1.445b6038d7018p-54, 0x1.afb4ce622f2ffp-1, 0x1.1b55866b577a1p-54,
    0x1.b0e07298db666p-1, 0x1.7c789b4248453p-54, 0x1.b20ce6c9a8952p-1,
    -0x1.1c09eece01858p-54, 0x1.b33a2b84f15fbp-1, 0x1.f667a98d32ac1p-58,
    0x1.b468415b749b1p-1, 0x1.aa046da7ac268p-56, 0x1.b59728de5593ap-1,
    0x1.801f60c88f9bdp-54, 0x1.b6c6e29f1c52ap-1, -0x1.f69c45cb956a0p-55,
    0x1.b7f76f2fb5e47p-1, 0x1.1eb0404780ad1p-56, 0x1.b928cf22749e4p-1,
    0x1.6fa19e9ba96c0p-54, 0x1.ba5b030a1064ap-1, 0x1.9df3f08eda153p-54,
    0x1.bb8e0b79a6f1fp-1, 0x1.a14f11f70b628p-60, 0x1.bcc1e904bc1d2p-1,
    -0x1.e4bb29d39c3a3p-56, 0x1.bdf69c3f3a207p-1, 0x1.74fd9c736d243p-60,
    0x1.bf2c25bd71e09p-1, 0x1.998b2be294a3fp-54, 0x1.c06286141b33dp-1,
    0x1.8550839b2bf30p-55, 0x1.c199bdd85529cp-1, -0x1.c08f260a0042ap-56,
    0x1.c2d1cd9fa652cp-1, 0x1.2c1a4a8948b34p-54, 0x1.c40ab5fffd07ap-1,
    -0x1.647d6355e9b74p-54, 0x1.c544778fafb22p-1, -0x1.c00cdbaf8d243p-55,
    0x1.c67f12e57d14bp-1, -0x1.e1e92a1c04f0dp-55, 0x1.c7ba88988c933p-1,
    0x1.8b038839477f4p-55, 0x1.c8f6d9406e7b5p-1, -0x1.c920234dbf34dp-57,
    0x1.ca3405751c4dbp-1, 0x1.34d9fa0dd4cb4p-55, 0x1.cb720dcef9069p-1,
    -0x1.0e49a8304ef1fp-56, 0x1.ccb0f2e6d1675p-1, 0x1.75b06d4e67421p-56,
    0x1.cdf0b555dc3fap-1, 0x1.7dc824b04c033p-55, 0x1.cf3155b5bab74p-1,
    0x1.4c2508f696afdp-54, 0x1.d072d4a07897cp-1, 0x1.6d9ab77ff22efp-54,
    0x1.d1b532b08c968p-1, -0x1.0ebcf9b6d36b2p-54, 0x1.d2f87080d89f2p-1,
    0x1.72904080a5c48p-54, 0x1.d43c8eacaa1d6p-1, -0x1.f53213eadd172p-55,
    0x1.d5818dcfba487p-1, -0x1.dc682d68358e2p-56, 0x1.d6c76e862e6d3p-1,
    -0x1.9083c825660b4p-58, 0x1.d80e316c98398p-1, 0x1.aca05497de9c9p-55,
    0x1.d955d71ff6075p-1, -0x1.44d86ae32150ep-54, 0x1.da9e603db3285p-1,
    -0x1.5e51917091778p-54, 0x1.dbe7cd63a8315p-1, 0x1.5506a5083b5b0p-54,
    0x1.dd321f301b460p-1, -0x1.d2ec7bfc90fd9p-55, 0x1.de7d5641c0658p-1,
    0x1.61c57efd0005cp-54, 0x1.dfc97337b9b5fp-1, 0x1.b2b6b3f445f87p-55,
    0x1.e11676b197d17p-1, 0x1.cb94223dcb497p-57, 0x1.e264614f5a129p-1,
    0x1.2277152860520p-54, 0x1.e3b333b16ee12p-1, 0x1.3d186db10a7e8p-54,
    0x1.e502ee78b3ff6p-1, -0x1.de1319abb2ae2p-56, 0x1.e653924676d76p-1,
    0x1.0e5adf9ad21b7p-55, 0x1.e7a51fbc74c83p-1, -0x1.c86cfb6cd46e4p-55,
    0x1.e8f7977cdb740p-1, 0x1.9bb5327e99e88p-55, 0x1.ea4afa2a490dap-1,
    0x1.70ed6ccceec4bp-54, 0x1.eb9f4867cca6ep-1, -0x1.ed1e0a526b1e2p-55,
    0x1.ecf482d8e67f1p-1, 0x1.5693ab0188765p-54, 0x1.ee4aaa2188510p-1,
    -0x1.a90422e519191p-55, 0x1.efa1bee615a27p-1, -0x1.63124664aaf80p-54,
    0x1.f0f9c1cb6412ap-1, 0x1.c6ff2f42e7105p-55, 0x1.f252b376bba97p-1,
    -0x1.d19790d732ab4p-55, 0x1.f3ac948dd7274p-1, 0x1.2bd4a13b9b3abp-56,
    0x1.f50765b6e4540p-1, -0x1.309e68da0499fp-54, 0x1.f6632798844f8p-1,
    -0x1.74254f6c56244p-54, 0x1.f7bfdad9cbe14p-1, 0x1.5cc2651e079fbp-54,
    0x1.f91d802243c89p-1, 0x1.9206b311d2332p-58, 0x1.fa7c1819e90d8p-1,
    -0x1.0fa4931906b80p-55, 0x1.fbdba3692d514p-1, 0x1.279822f498fd4p-56,
    0x1.fd3c22b8f71f1p-1, -0x1.b71923d729650p-58, 0x1.fe9d96b2a23d9p-1,
    -0x1.ddec82c0249d6p-57, 0x1.0000000000000p+0, 0x0.0p+0,
    0x1.00b1afa5abcbfp+0, 0x1.e2992b5fd7d1bp-55, 0x1.0163da9fb3335p+0,
    -0x1.3a4bc88ab6f0bp-53, 0x1.02168143b0281p+0, 0x1.ad3c1dbd6c7cap-55,
    0x1.02c9a3e778061p+0, 0x1.91137d36a5dacp-56, 0x1.037d42e11bbccp+0,
    -0x1.e77c22dc99c3fp-57, 0x1.04315e86e7f85p+0, 0x1.79d9482b6e550p-54,
    0x1.04e5f72f654b1p+0, -0x1.d64a18dd44cadp-55, 0x1.059b0d3158574p+0,
    -0x1.4ca556a1b2fa8p-54, 0x1.0650a0e3c1f89p+0, 0x1.eafb52fb794fcp-54,
    0x1.0706b29ddf6dep+0, 0x1.40ee9a808de1dp-54, 0x1.07bd42b72a836p+0,
    -0x1.acca634f5a05fp-55, 0x1.0874518759bc8p+0, -0x1.87a10f84f53b7p-57,
    0x1.092bdf66607e0p+0, 0x1.f570d8081907ep-54, 0x1.09e3ecac6f383p+0,
    -0x1.801b99f4f5b18p-54, 0x1.0a9c79b1f3919p+0, -0x1.e39596d3f89afp-55,
    0x1.0b5586cf9890fp+0, -0x1.106d9ba253401p-53, 0x1.0c0f145e46c85p+0,
    -0x1.ce61cf1ef2524p-54, 0x1.0cc922b7247f7p+0, -0x1.6269675ff4e35p-54,
    0x1.0d83b23395decp+0, 0x1.304633dff3098p-53, 0x1.0e3ec32d3d1a2p+0,
    -0x1.62d2d983e6844p-59, 0x1.0efa55fdfa9c5p+0, 0x1.c1949d4c17ce2p-54,
    0x1.0fb66affed31bp+0, 0x1.2c399e6b423b5p-56, 0x1.1073028d7233ep+0,
    -0x1.3d80633bdba39p-54, 0x1.11301d0125b51p+0, 0x1.ec8769e7386f7p-54,
    0x1.11edbab5e2ab6p+0, 0x1.34efbe2272e3ep-53, 0x1.12abdc06c31ccp+0,
    0x1.7cf4b389b60d3p-58, 0x1.136a814f204abp+0, 0x1.eedf4012c3deap-57,
    0x1.1429aaea92de0p+0, 0x1.9a8cab70c1007p-54, 0x1.14e95934f312ep+0,
    0x1.262bb46b2b386p-54, 0x1.15a98c8a58e51p+0, -0x1.846f8d141b1d0p-55,
    0x1.166a45471c3c2p+0, -0x1.08bcf38881f6dp-57, 0x1.172b83c7d517bp+0,
    0x1.73c5aec1a0547p-55, 0x1.17ed48695bbc0p+0, -0x1.5ecf8c1a3e48cp-56,
    0x1.18af9388c8deap+0, 0x1.673a724b46d55p-54, 0x1.1972658375d2fp+0,
    -0x1.b1ef6533a7736p-54, 0x1.1a35beb6fcb75p+0, -0x1.3dd2c819e0908p-54,
    0x1.1af99f8138a1cp+0, -0x1.efecba1d39f6ep-54, 0x1.1bbe084045cd4p+0,
    0x1.07b9a3e9b6a86p-53, 0x1.1c82f95281c6bp+0, -0x1.4d16266c5f6a1p-54,
    0x1.1d4873168b9aap+0, -0x1.36c3949dfc34ep-53, 0x1.1e0e75eb44027p+0,
    0x1.daf432e2db466p-54, 0x1.1ed5022fcd91dp+0, 0x1.7039d1ea652dcp-54,
    0x1.1f9c18438ce4dp+0, 0x1.1f35f0f6aa245p-53, 0x1.2063b88628cd6p+0,
    -0x1.3118ae698d206p-54, 0x1.212be3578a819p+0, -0x1.8b6332ca946bbp-54,
    0x1.21f49917ddc96p+0, -0x1.7c551db68456fp-55, 0x1.22bdda27912d1p+0,
    -0x1.28d041d5effb1p-54, 0x1.2387a6e756238p+0, -0x1.045c6a6d3eecbp-53,
    0x1.2451ffb82140ap+0, -0x1.0f00211efdccdp-54, 0x1.251ce4fb2a63fp+0,
    -0x1.0db2bd14acf32p-54, 0x1.25e85711ece75p+0, -0x1.8fbbb6f35251ep-54,
    0x1.26b4565e27cddp+0, -0x1.77bf4b6a48214p-55, 0x1.2780e341ddf29p+0,
    -0x1.2c3690668d33fp-53, 0x1.284dfe1f56381p+0, 0x1.063b457a17edbp-53,
    0x1.291ba7591bb70p+0, 0x1.75e450b18c4fdp-55, 0x1.29e9df51fdee1p+0,
    -0x1.b5d8e0885ab1bp-55, 0x1.2ab8a66d10f13p+0, 0x1.f54a762d37beep-54,
    0x1.2b87fd0dad990p+0, 0x1.5038687737beep-59, 0x1.2c57e39771b2fp+0,
    0x1.9d46429f6679fp-54, 0x1.2d285a6e4030bp+0, -0x1.3a1fee8c9225cp-54,
    0x1.2df961f641589p+0, -0x1.1c9eadec7a28bp-53, 0x1.2ecafa93e2f56p+0,
    -0x1.5b2c9eff60911p-56, 0x1.2f9d24abd886bp+0, 0x1.9d501ea1a953bp-57,
    0x1.306fe0a31b715p+0, -0x1.bd9046b69ea24p-55, 0x1.31432edeeb2fdp+0,
    -0x1.eabaa4f953871p-55, 0x1.32170fc4cd831p+0, -0x1.00e3e54fb7d75p-54,
    0x1.32eb83ba8ea32p+0, 0x1.102d77008e4bap-53, 0x1.33c08b26416ffp+0,
    -0x1.6fc3180aac683p-54, 0x1.3496266e3fa2dp+0, 0x1.729b701b77a75p-55,
    0x1.356c55f929ff1p+0, 0x1.05491f94cc017p-54, 0x1.36431a2de883bp+0,
    0x1.0c7a5a61bfcd0p-54, 0x1.371a7373aa9cbp+0, 0x1.a6409cdf25d3ap-54,
    0x1.37f26231e754ap+0, 0x1.ebc4ba9f5a0f6p-54, 0x1.38cae6d05d866p+0,
    0x1.20e5f6745f2e3p-53, 0x1.39a401b7140efp+0, 0x1.e3823ac01da40p-54,
    0x1.3a7db34e59ff7p+0, 0x1.9b570deeb4717p-56, 0x1.3b57fbfec6cf4p+0,
    -0x1.8f1d7bef807fep-54, 0x1.3c32dc313a8e5p+0, 0x1.21abaf1248342p-53,
    0x1.3d0e544ede173p+0, -0x1.295d0cdb79672p-55, 0x1.3dea64c123422p+0,
    -0x1.f31b9fb32e2e4p-55, 0x1.3ec70df1c5175p+0, 0x1.f3cfba6795a4fp-55,
    0x1.3fa4504ac801cp+0, 0x1.b83c7e85e695fp-54, 0x1.40822c367a024p+0,
    -0x1.00e53a5929351p-54, 0x1.4160a21f72e2ap+0, 0x1.1c8d3f3908470p-57,
    0x1.423fb2709468ap+0, 0x1.bd214c0d570b9p-54, 0x1.431f5d950a897p+0,
    0x1.452cbd4449600p-55, 0x1.43ffa3f84b9d4p+0, -0x1.bee60a77e75fbp-55,
    0x1.44e086061892dp+0, -0x1.bf96ee8afb9fbp-59, 0x1.45c2042a7d232p+0,
    0x1.ba748fef36803p-57, 0x1.46a41ed1d0057p+0, -0x1.0283b91b051a3p-53,
    0x1.4786d668b3237p+0, 0x1.fb804d9a0b540p-54, 0x1.486a2b5c13cd0p+0,
    -0x1.637bd8150db7dp-56, 0x1.494e1e192aed2p+0, 0x1.6176c1fbb0f52p-55,
    0x1.4a32af0d7d3dep+0, -0x1.cd9f521d33a36p-54, 0x1.4b17dea6db7d7p+0,
    0x1.320ac36829bbbp-55, 0x1.4bfdad5362a27p+0, -0x1.04715f70da237p-55,
    0x1.4ce41b817c114p+0, -0x1.228d3276e6d7cp-54, 0x1.4dcb299fddd0dp+0,
    -0x1.b942d586961a7p-54, 0x1.4eb2d81d8abffp+0, 0x1.7559fa3523937p-54,
    0x1.4f9b2769d2ca7p+0, 0x1.6c785171c0daap-54, 0x1.508417f4531eep+0,
    -0x1.cb1353c04f90dp-56, 0x1.516daa2cf6642p+0, 0x1.13802b6c9135ap-54,
    0x1.5257de83f4eefp+0, 0x1.f3815fc4931b8p-56, 0x1.5342b569d4f82p+0,
    0x1.1f0a88738ea6ap-55, 0x1.542e2f4f6ad27p+0, -0x1.99781b04b3642p-55,
    0x1.551a4ca5d920fp+0, 0x1.fd7a06db1d675p-55, 0x1.56070dde910d2p+0,
    0x1.25676c5f1196ep-54, 0x1.56f4736b527dap+0, -0x1.bb5c29f573dd8p-54,
    0x1.57e27dbe2c4cfp+0, 0x1.1f65af76d2f4cp-54, 0x1.58d12d497c7fdp+0,
    -0x1.3e81d7478cc39p-55, 0x1.59c0827ff07ccp+0, 0x1.983cbed438f86p-54,
    0x1.5ab07dd485429p+0, -0x1.7a560f05eeddbp-54, 0x1.5ba11fba87a03p+0,
    0x1.d2e9335450a8fp-54, 0x1.5c9268a5946b7p+0, -0x1.dfa723ae1bf17p-60,
    0x1.5d84590998b93p+0, 0x1.e792723f1b261p-54, 0x1.5e76f15ad2148p+0,
    -0x1.d2407ce0f6433p-54, 0x1.5f6a320dceb71p+0, 0x1.b3d1ca01f0c90p-55,
    0x1.605e1b976dc09p+0, 0x1.4d74bbcd33652p-54, 0x1.6152ae6cdf6f4p+0,
    -0x1.faa964f163ee5p-54, 0x1.6247eb03a5585p+0, 0x1.457f6a88ab15fp-54,
    0x1.633dd1d1929fdp+0, -0x1.93d8c21ae3deep-54, 0x1.6434634ccc320p+0,
    0x1.d5305865039dfp-55, 0x1.652b9febc8fb7p+0, 0x1.bce3049abd5d0p-54,
    0x1.6623882552225p+0, 0x1.c93b642e08a78p-54, 0x1.671c1c70833f6p+0,
    0x1.f659d313d064dp-55, 0x1.68155d44ca973p+0, -0x1.0a350f225390ep-57,
    0x1.690f4b19e9538p+0, -0x1.891945d585ba8p-55,
};
// 2^(i/16 - 1/2), i = 0..15.
inline constexpr double kExp2fTable[16] = {
    0x1.6a09e667f3bcdp-1, 0x1.7a11473eb0187p-1, 0x1.8ace5422aa0dbp-1,
    0x1.9c49182a3f090p-1, 0x1.ae89f995ad3adp-1, 0x1.c199bdd85529cp-1,
    0x1.d5818dcfba487p-1, 0x1.ea4afa2a490dap-1, 0x1.0000000000000p+0,
    0x1.0b5586cf9890fp+0, 0x1.172b83c7d517bp+0, 0x1.2387a6e756238p+0,
    0x1.306fe0a31b715p+0, 0x1.3dea64c123422p+0, 0x1.4bfdad5362a27p+0,
    0x1.5ab07dd485429p+0,
};

// ln 2 as a head whose products with the reduction multiples are exact
// (32 significant bits; float: 16) and a tail.
inline constexpr double kLn2Hi = 0x1.62e42ff000000p-1;
inline constexpr double kLn2Lo = -0x1.718432a1b0e26p-35;
inline constexpr float kLn2HiF = 0x1.62e4p-1f;
inline constexpr float kLn2LoF = 0x1.7f7d1cp-20f;
inline constexpr double kInvLn2 = 0x1.71547652b82fep+0;
inline constexpr float kInvLn2F = 0x1.715476p+0f;

// log2 e and log2 10 for the 80-bit exponentials: rounded to 64 bits, and
// as a head of 32 bits (its products with a 32-bit head of x are exact)
// and the rest.
inline constexpr long double kLog2eL = 0xb8aa3b295c17f0bcp-63L, kLog2eHiL = 0xb8aa3b2900000000p-63L, kLog2eLoL = 0xb82fe1777d0ffda1p-96L;
inline constexpr long double kLog2TenL = 0xd49a784bcd1b8afep-62L, kLog2TenHiL = 0xd49a784c00000000p-62L, kLog2TenLoL = -0xcb91d406db502403p-96L;
inline constexpr long double kLn2L = 0xb17217f7d1cf79acp-64L;

// ln 2 (double, float).
inline constexpr double kLg2 = 0x1.62e42fefa39efp-1;
inline constexpr float kLg2F = 0x1.62e43p-1f;

// The cube root's rational step t (G + F/(s + E + D/s)), s = C + t^3/x:
// the [2/2] Pade approximant of u^(-1/3) at u = 1.
inline constexpr double kCbrtC = 0x1.15f15f15f15f1p-1;
inline constexpr double kCbrtD = -0x1.691de2532c834p-1;
inline constexpr double kCbrtE = 0x1.6a0ea0ea0ea0fp+0;
inline constexpr double kCbrtF = 0x1.9b6db6db6db6ep+0;
inline constexpr double kCbrtG = 0x1.6db6db6db6db7p-2;
// The first estimate: high word (float: bits) of |x|, divided by 3, plus
// B1; for a subnormal x scaled by 2^54 (float: 2^24), plus B2.
inline constexpr unsigned kCbrtB1 = 715093542, kCbrtB2 = 696219174;
inline constexpr unsigned kCbrtB1F = 709953151, kCbrtB2F = 642844287;

}  // namespace math::coeffs
