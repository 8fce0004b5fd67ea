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
#include <QDateTime>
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

// A caller's payload hash stays and the body is not read; an empty put and bodiless verbs sign
// the digest of no data.
TEST(SignatureV4, PayloadDigests)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    const QSharedPointer<QIODevice> body = bufferAt("not empty", 0);
    HeaderMap unsignedPayload{{"x-amz-content-sha256", "UNSIGNED-PAYLOAD"}};
    probe.signature(PUT, "bucket", "/k", QUrlQuery(), unsignedPayload, true, body, 9);
    EXPECT_EQ(unsignedPayload.value("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
    EXPECT_EQ(body->pos(), 0);
    HeaderMap put;
    probe.signature(PUT, "bucket", "/k", QUrlQuery(), put, true, body, 0);
    EXPECT_EQ(put.value("x-amz-content-sha256"), EmptySha256);
    HeaderMap get;
    probe.signature(GET, "bucket", "/k", QUrlQuery(), get, true, body, 9);
    EXPECT_EQ(get.value("x-amz-content-sha256"), EmptySha256);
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

// --- Pre-signed URLs ----------------------------------------------------------------------

TEST(SignedUrl, Version2PutsTheBucketInThePathAndEncodesTheSignature)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V2);
    const QDateTime expires = QDateTime::fromSecsSinceEpoch(1893456000, Qt::UTC);
    EXPECT_EQ(probe.signUrl("bucket", "/dir/a b.txt", false, expires),
              "http://127.0.0.1:8080/bucket/dir/a%20b.txt?AWSAccessKeyId=AKIDEXAMPLE&Expires=1893456000"
              "&Signature=cRqusR5dzOcCjAfOfZyOuq9a744%3D");
    EXPECT_TRUE(probe.signUrl("bucket", "/dir/a b.txt", true, expires).startsWith("https://127.0.0.1:8080/"));
    EXPECT_TRUE(probe.signUrl("bucket", "/k", false, fixedNow().addSecs(-1)).isEmpty());
}

TEST(SignedUrl, Version4SignsTheHostWithPortAndNoPayload)
{
    S3LikeProbe probe(Type::AmazonS3Like, Info::AmazonS3Like::V4);
    EXPECT_EQ(probe.signUrl("bucket", "/dir/a b.txt", false, fixedNow().addSecs(3600)),
              "http://127.0.0.1:8080/bucket/dir/a%20b.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256"
              "&X-Amz-Credential=AKIDEXAMPLE/20240131/us-east-1/s3/aws4_request&X-Amz-Date=20240131T235959Z"
              "&X-Amz-Expires=3600&X-Amz-SignedHeaders=host"
              "&X-Amz-Signature=55092f109159da96e972333b471c60913332e7ba52761ed83f257cbd01e08251");
    EXPECT_TRUE(probe.signUrl("bucket", "/k", false, fixedNow().addSecs(-1)).isEmpty());
}

} // namespace
