#include "emulator/HttpReply.h"

#include "emulator/HttpCodec.h"

namespace emulator {

HttpReply HttpReply::withValue(const jboe::Object& value, int status) {
    HttpReply reply;
    reply.status = status;
    reply.kind = HttpBodyKind::jboe;
    reply.value = value;
    return reply;
}

HttpReply HttpReply::changing(const jboe::Object& value) {
    HttpReply reply = withValue(value);
    reply.headers.emplace_back("Cache-Control", "no-cache");
    return reply;
}

HttpReply HttpReply::withText(std::string text, int status) {
    HttpReply reply;
    reply.status = status;
    reply.kind = HttpBodyKind::text;
    reply.rawBody = std::move(text);
    return reply;
}

HttpReply HttpReply::empty(int status) {
    HttpReply reply;
    reply.status = status;
    return reply;
}

HttpReply HttpReply::none() {
    HttpReply reply;
    reply.silent = true;
    return reply;
}

std::string HttpReply::body() const {
    if (rawBody) return *rawBody;
    if (!value) return {};
    if (kind == HttpBodyKind::text && value->type() == jboe::ObjectType::string) return value->asString();
    return encodeJboe(*value);
}

HttpReply HttpScript::reply() const {
    HttpReply out;
    out.status = status.value_or(200);
    out.kind = kind.value_or(value || rawBody ? HttpBodyKind::jboe : HttpBodyKind::none);
    out.value = value;
    out.rawBody = rawBody;
    return out;
}

HttpScript HttpScript::replying(int status, HttpBodyKind kind, std::string body) {
    HttpScript script;
    script.status = status;
    script.kind = kind;
    script.rawBody = std::move(body);
    return script;
}

} // namespace emulator
