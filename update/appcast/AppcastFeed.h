#pragma once

#include "update/appcast/AppcastUpdater.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The update framework's namespace, for its elements and attributes in the feed.
inline constexpr char SparkleNamespace[] = "http://www.andymatuschak.org/xml-namespaces/sparkle";

// Reads an RSS update feed. The feed is hostile input: a document type declaration, a feed over
// maxBytes, an overlong field or malformed XML gives no result and a reason in error (for the log).
std::optional<Appcast> parseAppcast(const QByteArray& xml, qint64 maxBytes, QString* error);
