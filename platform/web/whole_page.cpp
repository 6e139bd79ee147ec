/*
 * Reads the body of a paused response through DevTools commands and answers the request with the
 * collected bytes. give_page_whole asks for the stream, read_page_on then reads it chunk by chunk,
 * and the end of the stream leads to fulfil_page, an error or too many bytes to fail_page. Each
 * reply handler holds the shared PageBody, which lives until the last of them is done.
 */
#include "platform/web/whole_page.h"

#include <memory>

#include "platform/text/base64.h"
#include "platform/web/json_view.h"

namespace platform::web {
namespace {

// One page on its way: what was read of it so far.
struct PageBody {
  // Not owned: the pipe must still exist whenever a reply handler runs.
  DevToolsPipe* pipe = nullptr;
  std::string session;
  Json::Value answer;
  std::size_t limit = 0;
  std::function<void()> too_large;
  std::string stream;
  std::string bytes;
};

Json::Value page_request(const PageBody& page) {
  Json::Value request;
  request["requestId"] = page.answer["requestId"];
  return request;
}

void close_page_stream(const PageBody& page) {
  Json::Value close;
  close["handle"] = page.stream;
  page.pipe->send(page.session, "IO.close", close);
}

// A body taken from the stream cannot go on as it came: the request fails.
void fail_page(const PageBody& page) {
  close_page_stream(page);
  Json::Value fail = page_request(page);
  fail["errorReason"] = "Failed";
  page.pipe->send(page.session, "Fetch.failRequest", fail);
}

void fulfil_page(const std::shared_ptr<PageBody>& page) {
  close_page_stream(*page);
  // The answer is moved out, so page_request has no request id to copy from this page afterwards.
  Json::Value answer = std::move(page->answer);
  answer["body"] = text::base64_encode(page->bytes);
  page->bytes.clear();
  page->pipe->send(page->session, "Fetch.fulfillRequest", answer);
}

void read_page_on(const std::shared_ptr<PageBody>& page) {
  Json::Value read;
  read["handle"] = page->stream;
  read["size"] = static_cast<Json::UInt>(kWholePageChunkBytes);
  // The next read is sent only from the reply to the one before, so one read is under way at a
  // time and the chunks are appended in order.
  page->pipe->send(
      page->session, "IO.read", read, [page](const Json::Value& result, const Error* error) {
        if (error)
          return fail_page(*page);
        const JsonView chunk(result);
        page->bytes += chunk["base64Encoded"].boolean() ? text::base64_decode(chunk["data"].text())
                                                        : chunk["data"].text();
        // The limit counts decoded bytes and may be reached exactly: with a limit of 3145728,
        // three full chunks of 1048576 pass and one more byte fails the page. The check comes
        // before the end-of-stream test, so a last chunk that goes over fails as well.
        if (page->bytes.size() > page->limit) {
          page->bytes.clear();
          if (page->too_large)
            page->too_large();
          return fail_page(*page);
        }
        if (chunk["eof"].boolean())
          return fulfil_page(page);
        read_page_on(page);
      });
}

}  // namespace

void give_page_whole(DevToolsPipe& pipe, const std::string& session, Json::Value answer,
                     std::size_t limit, std::function<void()> too_large) {
  auto page = std::make_shared<PageBody>();
  page->pipe = &pipe;
  page->session = session;
  page->answer = std::move(answer);
  page->limit = limit;
  page->too_large = std::move(too_large);
  pipe.send(session, "Fetch.takeResponseBodyAsStream", page_request(*page),
            [page](const Json::Value& result, const Error* error) {
              page->stream = JsonView(result)["stream"].text();
              // No byte has been taken from the response yet, so here it can still be let through
              // unchanged.
              if (error || page->stream.empty()) {
                Json::Value go_on = page_request(*page);
                page->pipe->send(page->session, "Fetch.continueRequest", go_on);
                return;
              }
              read_page_on(page);
            });
}

}  // namespace platform::web
