// Known-answer tests of S3 request signing.
//
// Every expected signature below was computed independently of this library, by
// signing_known_answers.py next to this file (Python's hashlib and hmac over strings to sign
// written out by hand from the signing rules). Rerun it after changing a vector here.

#include "s3/CloudAmazonS3LikePrivate.h"
#include "s3/CloudAmazonS3Private.h"

#include "info/Config.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <gmock/gmock.h>

namespace {

using Norvik::Cloud::Type;
using Norvik::Cloud::Api::CloudAmazonS3LikePrivate;
using Norvik::Cloud::Api::CloudAmazonS3Private;
using HeaderMap = CloudAmazonS3LikePrivate::HeaderMap;
using Signature = CloudAmazonS3LikePrivate::Signature;
namespace Info = Norvik::Cloud::Info;

constexpr auto GET = CloudAmazonS3LikePrivate::GET;
constexpr auto PUT = CloudAmazonS3LikePrivate::PUT;
constexpr auto POST = CloudAmazonS3LikePrivate::POST;

const char AccessKey[] = "AKIDEXAMPLE";
const char SecretKey[] = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
const char EmptySha256[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// 2024-01-31 23:59:59.123 UTC: the milliseconds must not show in any date form.
QDateTime fixedNow()
{
    return QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 123), Qt::UTC);
}

QMap<QString, QVariant> credentials(const QString& region = QStringLiteral("us-east-1"))
{
    namespace Keys = Norvik::Cloud::Config::AmazonS3Like;
    return {{Keys::AccessKey, QByteArray(AccessKey)},
            {Keys::SecretKey, QByteArray(SecretKey)},
            {Keys::Region, region}};
}

// The user agent depends on the library's version; a fixed one keeps the answers fixed.
template <typename Base>
class Probe : public Base
{
public:
    explicit Probe(Type type, Signature signature, const QString& region = QStringLiteral("us-east-1"))
        : Base(type)
    {
        EXPECT_TRUE(this->setConfig(credentials(region)));
        this->setSignature(signature);
        this->setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:8080/")));
        this->setClock(&fixedNow);
    }
    QString userAgent() const override { return QStringLiteral("probe-agent"); }
};

using S3LikeProbe = Probe<CloudAmazonS3LikePrivate>;
using AmazonProbe = Probe<CloudAmazonS3Private>;

QUrlQuery queryOf(const QList<QPair<QString, QString>>& items)
{
    QUrlQuery query;
    query.setQueryItems(items);
    return query;
}

QSharedPointer<QIODevice> bufferAt(const QByteArray& data, qint64 position)
{
    auto buffer = QSharedPointer<QBuffer>::create();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    buffer->seek(position);
    return buffer;
}

// --- Encoding -----------------------------------------------------------------------------

TEST(UriEncode, KeepsOnlyUnreservedCharactersAndSlashOnRequest)
{
    EXPECT_EQ(CloudAmazonS3LikePrivate::uriEncode("AZaz09_-~.", false), "AZaz09_-~.");
    EXPECT_EQ(CloudAmazonS3LikePrivate::uriEncode("a b+c*d=e&f%g", false), "a%20b%2Bc%2Ad%3De%26f%25g");
    EXPECT_EQ(CloudAmazonS3LikePrivate::uriEncode("/dir/x", false), "/dir/x");
    EXPECT_EQ(CloudAmazonS3LikePrivate::uriEncode("/dir/x", true), "%2Fdir%2Fx");
}

TEST(UriEncode, WritesUtf8BytesAsUpperCaseHexWithLeadingZero)
{
    EXPECT_EQ(CloudAmazonS3LikePrivate::uriEncode(QStringLiteral("\n\t"), false), "%0A%09");
    EXPECT_EQ(CloudAmazonS3LikePrivate::uriEncode(QString::fromUtf8("é€"), false), "%C3%A9%E2%82%AC");
}

TEST(UriEncode, EncodesTheHalvesOfASurrogatePairApart)
{
    // U+1F600 is two UTF-16 units. Each is converted alone, and a lone surrogate comes out of
    // Qt's UTF-8 codec as "?", so the pair becomes "%3F%3F" and not "%F0%9F%98%80".
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    ASSERT_EQ(emoji.size(), 2);
    EXPECT_EQ(CloudAmazonS3LikePrivate::uriEncode(QStringLiteral("a") + emoji, false), "a%3F%3F");
}

TEST(UrlQueryEncode, EncodesKeysAndValuesAndKeepsTheOrder)
{
    const QUrlQuery query = queryOf({{"z key", "x y+z"}, {"a", "1/2"}, {"uploads", ""}});
    EXPECT_EQ(CloudAmazonS3LikePrivate::urlQueryEncode(query, false).query(QUrl::FullyEncoded),
              "z%20key=x%20y%2Bz&a=1/2&uploads=");
    EXPECT_EQ(CloudAmazonS3LikePrivate::urlQueryEncode(query, true).query(QUrl::FullyEncoded),
              "z%20key=x%20y%2Bz&a=1%2F2&uploads=");
}

// --- Version 2 ----------------------------------------------------------------------------

TEST(SignatureV2, SignsOnlyLowerCaseAmzHeadersAsTheyStandAndTheKnownSubResources)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V2);
    const HeaderMap headers{{"Content-Type", "text/plain"},
                            {"Host", "127.0.0.1"},
                            {"User-Agent", "probe"},
                            {"X-Amz-Meta-Upper", "U"},
                            {"x-amz-date", "Wed, 31 Jan 2024 23:59:59 GMT"},
                            {"x-amz-meta-a", " spaced "}};
    const QUrlQuery query = queryOf({{"partNumber", "3"}, {"uploadId", "abc/def+g"}, {"foo", "bar"}});

    EXPECT_EQ(probe.string2signAws2(PUT, "/bucket/dir/a b+c.txt", query, headers, QByteArray()),
              "PUT\n\ntext/plain\n\nx-amz-date:Wed, 31 Jan 2024 23:59:59 GMT\nx-amz-meta-a: spaced \n"
              "/bucket/dir/a%20b%2Bc.txt?partNumber=3&uploadId=abc%2Fdef%2Bg");
    EXPECT_EQ(probe.headerAws2(PUT, "/bucket/dir/a b+c.txt", query, headers, QByteArray(), "bucket"),
              "AWS AKIDEXAMPLE:MYZ0Gf8LZqHxbJy528f7aqZmwv0=");
}

TEST(SignatureV2, SubResourcesFollowTheQueryOrderAndKeepInnerEmptyValues)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V2);
    const auto tail = [&](const QList<QPair<QString, QString>>& items) {
        const QByteArray text = probe.string2signAws2(GET, "/b/k", queryOf(items), HeaderMap(), QByteArray());
        return text.mid(text.lastIndexOf('\n') + 1);
    };
    EXPECT_EQ(tail({{"uploads", ""}}), "/b/k?uploads");
    EXPECT_EQ(tail({{"uploadId", "u"}, {"partNumber", "3"}}), "/b/k?uploadId=u&partNumber=3");
    EXPECT_EQ(tail({{"uploads", ""}, {"partNumber", "1"}}), "/b/k?uploads=&partNumber=1");
    EXPECT_EQ(tail({{"prefix", "a"}, {"max-keys", "5"}, {"delete", ""}}), "/b/k");
    EXPECT_EQ(tail({{"versionId", "a/b c"}}), "/b/k?versionId=a%2Fb%20c");
}

TEST(SignatureV2, DateLineHoldsExpiresAndMd5LineHoldsBase64)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V2);
    EXPECT_EQ(
        probe.string2signAws2(GET, "/b/k", queryOf({{"Expires", "1893456000"}}), HeaderMap(), "\x01\x02\x03"),
        "GET\nAQID\n\n1893456000\n/b/k");
}

TEST(SignatureV2, RequestCarriesDateInAmzHeaderAndPathStyleUrl)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V2);
    HeaderMap headers;
    const auto signedRequest = probe.signature(GET, "bucket", "/dir/file 1.txt", queryOf({{"uploads", ""}}),
                                               headers, true, nullptr, 0);

    EXPECT_EQ(signedRequest.first.toString(QUrl::FullyEncoded),
              "http://127.0.0.1:8080/bucket/dir/file%201.txt?uploads=");
    const HeaderMap expected{{"Authorization", "AWS AKIDEXAMPLE:2KVpfqk/89kazA25wfMeB0aReSA="},
                             {"Host", "127.0.0.1"},
                             {"User-Agent", "probe-agent"},
                             {"x-amz-date", "Wed, 31 Jan 2024 23:59:59 GMT"}};
    EXPECT_EQ(signedRequest.second, expected);
    EXPECT_EQ(headers, expected);
}

// --- Version 4 ----------------------------------------------------------------------------

TEST(SignatureV4, CanonicalQueryIsSortedBeforeEncodingAndKeepsEmptyValues)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    // Sorted after encoding, "a%C3%A9" would come before "a~"; sorted as text it comes after.
    const QUrlQuery query =
        queryOf({{"uploads", ""}, {"a~", "1"}, {QString::fromUtf8("aé"), "2"}, {"a b", "x/y z+"}});
    const QByteArray canonical =
        probe.canonicalRequestAws4(GET, "/b/k", query, HeaderMap{{"Host", "h"}}, true);
    EXPECT_EQ(canonical.split('\n').value(2), "a%20b=x%2Fy%20z%2B&a~=1&a%C3%A9=2&uploads=");
}

TEST(SignatureV4, CanonicalHeadersFollowTheMapOrderOfTheKeysAsTheyStand)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    const HeaderMap headers{{"Host", "h"},
                            {"X-Amz-Meta-Upper", "  U  "},
                            {"x-amz-content-sha256", "abc"},
                            {"x-amz-date", "20240131T235959Z"}};
    EXPECT_EQ(probe.canonicalRequestAws4(PUT, "/b/a b", QUrlQuery(), headers, false),
              "PUT\n/b/a%20b\n\n"
              "host:h\nx-amz-meta-upper:U\nx-amz-content-sha256:abc\nx-amz-date:20240131T235959Z\n\n"
              "host;x-amz-meta-upper;x-amz-content-sha256;x-amz-date\nabc");
    // A pre-signed URL never signs the payload header and names no payload.
    EXPECT_EQ(probe.canonicalRequestAws4(GET, "/b/k", QUrlQuery(), headers, true),
              "GET\n/b/k\n\nhost:h\nx-amz-meta-upper:U\nx-amz-date:20240131T235959Z\n\n"
              "host;x-amz-meta-upper;x-amz-date\nUNSIGNED-PAYLOAD");
}

TEST(SignatureV4, SignsAStreamedPutFromTheDevicePositionAndLeavesItThere)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4, "eu-central-1");
    const QSharedPointer<QIODevice> body = bufferAt("..hello world", 2);
    HeaderMap headers{{"X-Amz-Meta-Upper", "  U  "}, {"Content-Type", "application/octet-stream"}};
    const QUrlQuery query = queryOf({{"uploadId", "x/y+z"}, {"partNumber", "2"}});

    const auto signedRequest =
        probe.signatureAws4(PUT, probe.requestEndpoint("bucket", true), "bucket", "/dir/a b+c.txt", query,
                            headers, true, fixedNow(), body, 11);

    EXPECT_EQ(body->pos(), 2);
    EXPECT_EQ(signedRequest.first.toString(QUrl::FullyEncoded),
              "http://127.0.0.1:8080/bucket/dir/a%20b%2Bc.txt?uploadId=x/y%2Bz&partNumber=2");
    EXPECT_EQ(headers.value("x-amz-content-sha256"),
              "b94d27b9934d3e08a52e52d7da7dabfac484efe37a5380ee9088f7ace2efcde9");
    EXPECT_EQ(headers.value("x-amz-date"), "20240131T235959Z");
    EXPECT_EQ(headers.value("Host"), "127.0.0.1");
    EXPECT_EQ(headers.value("Authorization"),
              "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20240131/eu-central-1/s3/aws4_request, "
              "SignedHeaders=content-type;host;user-agent;x-amz-meta-upper;x-amz-content-sha256;x-amz-date,"
              "Signature=555163b472f64ec5276308e54ad53e3435512217b93e07566aa73e439f022603");
    EXPECT_FALSE(headers.contains("Content-MD5"));
}

TEST(SignatureV4, HashesAFileBodyFromItsPositionToItsEnd)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // More than one read block, so that the digest spans several reads.
    const QByteArray content = NorvikTest::randomBytes(3 * 1024 * 1024 + 17, 5);
    file.write("skip");
    file.write(content);
    file.seek(4);
    const QSharedPointer<QIODevice> body(&file, [](QIODevice*) {});

    for (const Type type : {Type::AmazonS3Like, Type::AmazonS3}) {
        HeaderMap headers;
        if (type == Type::AmazonS3) {
            AmazonProbe probe(type, Info::AmazonS3Like::V4);
            probe.signature(PUT, "bucket", "/k", QUrlQuery(), headers, true, body, content.size());
            EXPECT_EQ(headers.value("Content-MD5"),
                      QCryptographicHash::hash(content, QCryptographicHash::Md5).toBase64());
        } else {
            S3LikeProbe probe(type, Info::AmazonS3Like::V4);
            probe.signature(PUT, "bucket", "/k", QUrlQuery(), headers, true, body, content.size());
        }
        EXPECT_EQ(headers.value("x-amz-content-sha256"),
                  QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(file.pos(), 4);
    }
}

TEST(SignatureV4, SigningTheSameMapAgainReplacesTheOldAuthorization)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    probe.setSecurityToken("session-token");
    HeaderMap headers;
    const auto first = probe.signature(GET, "bucket", "/k", QUrlQuery(), headers, true, nullptr, 0);
    const auto second = probe.signature(GET, "bucket", "/k", QUrlQuery(), headers, true, nullptr, 0);

    EXPECT_EQ(second.second.value("Authorization"), first.second.value("Authorization"));
    EXPECT_EQ(headers.count("Authorization"), 1);
    EXPECT_THAT(second.second.value("Authorization").toStdString(),
                ::testing::HasSubstr("SignedHeaders=host;user-agent;x-amz-content-sha256;x-amz-date;"
                                     "x-amz-security-token,"));
    EXPECT_EQ(headers.value("x-amz-security-token"), "session-token");
    EXPECT_EQ(headers.value("x-amz-content-sha256"), EmptySha256);
}

TEST(SignatureV4, KeepsACallersPayloadHashWithoutReadingTheBody)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    const QSharedPointer<QIODevice> body = bufferAt("payload", 0);
    HeaderMap headers{{"x-amz-content-sha256", "UNSIGNED-PAYLOAD"}};
    probe.signature(PUT, "bucket", "/k", QUrlQuery(), headers, true, body, 7);
    EXPECT_EQ(headers.value("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
    EXPECT_EQ(body->pos(), 0);
}

TEST(SignatureV4, EmptyPutAndBodilessVerbsSignTheDigestOfNoData)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    const QSharedPointer<QIODevice> body = bufferAt("not empty", 0);
    HeaderMap put;
    probe.signature(PUT, "bucket", "/k", QUrlQuery(), put, true, body, 0);
    EXPECT_EQ(put.value("x-amz-content-sha256"), EmptySha256);
    HeaderMap get;
    probe.signature(GET, "bucket", "/k", QUrlQuery(), get, true, body, 9);
    EXPECT_EQ(get.value("x-amz-content-sha256"), EmptySha256);
}

TEST(SignatureV4, WithoutRegionSignsForTheDefaultRegion)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4, "eu-central-1");
    HeaderMap withRegion;
    probe.signature(GET, "", "/", QUrlQuery(), withRegion, true, nullptr, 0);
    HeaderMap withoutRegion;
    probe.signature(GET, "", "/", QUrlQuery(), withoutRegion, false, nullptr, 0);
    EXPECT_THAT(withRegion.value("Authorization").toStdString(),
                ::testing::HasSubstr("/20240131/eu-central-1/s3/aws4_request, "));
    EXPECT_THAT(withoutRegion.value("Authorization").toStdString(),
                ::testing::HasSubstr("/20240131/us-east-1/s3/aws4_request, "));
}

// --- Amazon S3 ----------------------------------------------------------------------------

TEST(AmazonSignatureV4, EmptyPutCarriesEmptyDigestsAndHttpDateInTheStringToSign)
{
    AmazonProbe probe(Type::AmazonS3, Info::AmazonS3Like::V4);
    HeaderMap headers;
    probe.signatureAws4(PUT, QUrl("https://bucket.s3.amazonaws.com/"), "bucket", "/empty", QUrlQuery(),
                        headers, true, fixedNow(), nullptr, 0);

    EXPECT_EQ(headers.value("Content-MD5"), "1B2M2Y8AsgTpgAmY7PhCfg==");
    EXPECT_EQ(headers.value("x-amz-content-sha256"), EmptySha256);
    EXPECT_EQ(headers.value("x-amz-date"), "Wed, 31 Jan 2024 23:59:59 GMT");
    EXPECT_EQ(headers.value("Authorization"),
              "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20240131/us-east-1/s3/aws4_request, "
              "SignedHeaders=content-md5;host;user-agent;x-amz-content-sha256;x-amz-date,"
              "Signature=e77de157f07efc627c99ada4d826df6d70a16d3af57d5eb783e073ad252c74f8");
}

TEST(AmazonSignatureV4, PostsGetAContentMd5OnlyWithABody)
{
    AmazonProbe probe(Type::AmazonS3, Info::AmazonS3Like::V4);
    HeaderMap empty;
    probe.signatureAws4(POST, QUrl("https://bucket.s3.amazonaws.com/"), "bucket", "/k", QUrlQuery(), empty,
                        true, fixedNow(), nullptr, 0);
    EXPECT_FALSE(empty.contains("Content-MD5"));

    const QSharedPointer<QIODevice> body = bufferAt("xhello world", 1);
    HeaderMap full;
    probe.signatureAws4(POST, QUrl("https://bucket.s3.amazonaws.com/"), "bucket", "/k", QUrlQuery(), full,
                        true, fixedNow(), body, 11);
    EXPECT_EQ(full.value("Content-MD5"), "XrY7u+Ae7tCTyyK7j1rNww==");
    EXPECT_EQ(full.value("x-amz-content-sha256"),
              "b94d27b9934d3e08a52e52d7da7dabfac484efe37a5380ee9088f7ace2efcde9");
    EXPECT_EQ(body->pos(), 1);
}

TEST(AmazonSignatureV4, OtherServicesNeverGetAContentMd5)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    HeaderMap headers;
    probe.signature(PUT, "bucket", "/k", QUrlQuery(), headers, true, bufferAt("abc", 0), 3);
    EXPECT_FALSE(headers.contains("Content-MD5"));
}

// --- Pre-signed URLs ----------------------------------------------------------------------

TEST(SignedUrl, Version2PutsTheBucketInThePathAndEncodesTheSignature)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V2);
    const QDateTime expires = QDateTime::fromSecsSinceEpoch(1893456000, Qt::UTC);
    EXPECT_EQ(probe.signUrl("bucket", "/dir/a b.txt", false, expires),
              "http://127.0.0.1:8080/bucket/dir/a%20b.txt?AWSAccessKeyId=AKIDEXAMPLE&Expires=1893456000"
              "&Signature=cRqusR5dzOcCjAfOfZyOuq9a744%3D");
    EXPECT_TRUE(probe.signUrl("bucket", "/dir/a b.txt", true, expires).startsWith("https://127.0.0.1:8080/"));
}

TEST(SignedUrl, Version4SignsTheHostWithPortAndNoPayload)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    EXPECT_EQ(probe.signUrl("bucket", "/dir/a b.txt", false, fixedNow().addSecs(3600)),
              "http://127.0.0.1:8080/bucket/dir/a%20b.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256"
              "&X-Amz-Credential=AKIDEXAMPLE/20240131/us-east-1/s3/aws4_request&X-Amz-Date=20240131T235959Z"
              "&X-Amz-Expires=3600&X-Amz-SignedHeaders=host"
              "&X-Amz-Signature=55092f109159da96e972333b471c60913332e7ba52761ed83f257cbd01e08251");
}

TEST(SignedUrl, IsEmptyForAnExpiryNotInTheFutureOrMissingNames)
{
    for (const Signature signature : {Info::AmazonS3Like::V2, Info::AmazonS3Like::V4}) {
        S3LikeProbe probe(Type::AmazonS3Like, signature);
        EXPECT_EQ(probe.signUrl("bucket", "/k", false, fixedNow().addSecs(-1)), QString());
        EXPECT_EQ(probe.signUrl("bucket", "/k", false, fixedNow()), QString());
        EXPECT_EQ(probe.signUrl("", "/k", false, fixedNow().addSecs(60)), QString());
        EXPECT_EQ(probe.signUrl("bucket", "", false, fixedNow().addSecs(60)), QString());
        EXPECT_FALSE(probe.signUrl("bucket", "/k", false, fixedNow().addSecs(60)).isEmpty());
    }
}

// --- Configuration and addressing ---------------------------------------------------------

TEST(SigningAddress, Version4PutsAPathStyleBucketIntoTheResourceAndVirtualHostsIntoTheHost)
{
    AmazonProbe amazon(Type::AmazonS3, Info::AmazonS3Like::V4);
    amazon.setEndpoint(QUrl("https://amazonaws.com/"));
    HeaderMap virtualHost;
    const auto lower = amazon.signature(GET, "bucket", "/k", QUrlQuery(), virtualHost, false, nullptr, 0);
    EXPECT_EQ(lower.first.toString(QUrl::FullyEncoded), "https://bucket.s3.amazonaws.com/k");
    EXPECT_EQ(virtualHost.value("Host"), "bucket.s3.amazonaws.com");

    // Upper case cannot stand in a host name: the bucket goes into the signed resource.
    HeaderMap pathStyle;
    const auto upper = amazon.signature(GET, "Bucket", "/k", QUrlQuery(), pathStyle, false, nullptr, 0);
    EXPECT_EQ(upper.first.toString(QUrl::FullyEncoded), "https://s3.amazonaws.com/Bucket/k");
    EXPECT_EQ(pathStyle.value("Host"), "s3.amazonaws.com");
}

} // namespace
