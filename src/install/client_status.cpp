#include "install/client_status.h"

namespace quorvin {

const json::RecordSpec<ClientStatus>& record_spec(std::type_identity<ClientStatus>) {
  static constexpr json::Field<ClientStatus> kFields[] = {
      json::field<&ClientStatus::ok>("ok"),
      json::field<&ClientStatus::message>("message"),
      json::field<&ClientStatus::connect_exe>("connect_exe"),
      json::field<&ClientStatus::game_dll>("game_dll"),
  };
  static constexpr json::RecordSpec<ClientStatus> kSpec{"ClientStatus", kFields};
  return kSpec;
}

// Placeholder: the client folder check is not built yet, so every folder is refused.
ClientStatus verify_client_folder(std::string_view, const ClientManifest&) {
  return ClientStatus{false, "Client folder verification is not built yet.", std::nullopt,
                      std::nullopt};
}

}  // namespace quorvin
