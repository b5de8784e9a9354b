#include "bridge_channel.h"

#include "bridge_script.h"
#include "gui_dispatch.h"

#include <string>
#include <system_error>
#include <thread>

namespace korvane {
namespace {

struct BridgeRequest {
  std::string op;
  nlohmann::ordered_json args;
};

// The message is whatever the page posted: anything but {op: text, args: array} is refused.
bool read_request(JSCValue* message, BridgeRequest& request) {
  gchar* text = jsc_value_to_json(message, 0);
  if (text == nullptr) {
    return false;
  }
  const auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  g_free(text);
  if (!parsed.is_object() || !parsed.contains("op") || !parsed["op"].is_string()) {
    return false;
  }
  request.op = parsed["op"].get<std::string>();
  request.args = parsed.contains("args") ? parsed["args"] : nlohmann::ordered_json::array();
  return request.args.is_array();
}

// GUI thread only: the last unref of a reply answers the page from the calling thread.
void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const BridgeResult& result) {
  if (result.ok) {
    // Replacing bad UTF-8 instead of throwing: an exception here would leave the promise pending.
    const std::string json = result.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(context, json.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, result.error.c_str());
  }
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
}

gboolean message_received_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer api_data) {
  auto& api = *static_cast<Api*>(api_data);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  webkit_script_message_reply_ref(reply);

  BridgeRequest request;
  if (!read_request(message, request)) {
    send_reply(reply, context, BridgeResult{false, nullptr, "bad bridge message"});
    return TRUE;
  }
  try {
    std::thread([&api, request = std::move(request), reply, context] {
      BridgeResult result = api.call(request.op, request.args);
      dispatch([reply, context, result = std::move(result)] { send_reply(reply, context, result); });
    }).detach();
  } catch (const std::system_error& error) {
    send_reply(reply, context, BridgeResult{false, nullptr, error.what()});
  }
  return TRUE;
}

} // namespace

BridgeChannel::BridgeChannel(WebKitUserContentManager* content_manager, Api& api) : api_(api) {
  const std::string signal = std::string("script-message-with-reply-received::") + BRIDGE_HANDLER_NAME;
  g_signal_connect(content_manager, signal.c_str(), G_CALLBACK(message_received_cb), &api_);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, BRIDGE_HANDLER_NAME,
                                                                         nullptr);
  // Top frame only; a port in the allow-list would stop the script from injecting at all.
  const char* const allowed[] = {"http://127.0.0.1/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(BRIDGE_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(content_manager, script);
  webkit_user_script_unref(script);
}

} // namespace korvane
