#include "connection/KeyHelper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestSupport.h"

using Norvik::Cloud::Api::KeyHelper;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray Key = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
                       "-----END OPENSSH PRIVATE KEY-----\n";

TEST(KeyHelper, KeyLivesInAPrivateTemporaryFileAsLongAsTheHelper)
{
    QString path;
    {
        const KeyHelper helper(Key);
        path = helper.pathToPrivateKey();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("app.")));
        EXPECT_EQ(contentOf(path), Key);
        // Tools refuse keys that others can read.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                  QFile::Permissions());
    }
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
