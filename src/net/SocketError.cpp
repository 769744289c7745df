/*
 * Translates platform and resolver errors into the client's socket codes and turns those codes
 * into names for failure lines. DescribeFailure first chooses by error category, because the same
 * number means different things in different categories, and then looks up the value in a table or
 * a switch. What it returns pairs the code with the error's own text, and SocketErrorName later
 * prints the code. The tables are constant and nothing is changed at run time, so the functions
 * may be called from several threads at once.
 */
#include "net/SocketError.h"

#include <cerrno>

#include <asio/error.hpp>

namespace HarlGame::Network {
namespace {

// One row of the name table; `name` points to a string literal, so it stays valid for the whole
// run.
struct Named {
  SocketError code;
  const char* name;
};

// Holds a row for each enumerator of SocketError. The compiler does not check this: an enumerator
// added without a row here still builds, but is printed as digits.
constexpr Named kNames[] = {
    {SocketError::SocketError, "SocketError"},
    {SocketError::Success, "Success"},
    {SocketError::OperationAborted, "OperationAborted"},
    {SocketError::IOPending, "IOPending"},
    {SocketError::Interrupted, "Interrupted"},
    {SocketError::AccessDenied, "AccessDenied"},
    {SocketError::Fault, "Fault"},
    {SocketError::InvalidArgument, "InvalidArgument"},
    {SocketError::TooManyOpenSockets, "TooManyOpenSockets"},
    {SocketError::WouldBlock, "WouldBlock"},
    {SocketError::InProgress, "InProgress"},
    {SocketError::AlreadyInProgress, "AlreadyInProgress"},
    {SocketError::NotSocket, "NotSocket"},
    {SocketError::DestinationAddressRequired, "DestinationAddressRequired"},
    {SocketError::MessageSize, "MessageSize"},
    {SocketError::ProtocolType, "ProtocolType"},
    {SocketError::ProtocolOption, "ProtocolOption"},
    {SocketError::ProtocolNotSupported, "ProtocolNotSupported"},
    {SocketError::SocketNotSupported, "SocketNotSupported"},
    {SocketError::OperationNotSupported, "OperationNotSupported"},
    {SocketError::ProtocolFamilyNotSupported, "ProtocolFamilyNotSupported"},
    {SocketError::AddressFamilyNotSupported, "AddressFamilyNotSupported"},
    {SocketError::AddressAlreadyInUse, "AddressAlreadyInUse"},
    {SocketError::AddressNotAvailable, "AddressNotAvailable"},
    {SocketError::NetworkDown, "NetworkDown"},
    {SocketError::NetworkUnreachable, "NetworkUnreachable"},
    {SocketError::NetworkReset, "NetworkReset"},
    {SocketError::ConnectionAborted, "ConnectionAborted"},
    {SocketError::ConnectionReset, "ConnectionReset"},
    {SocketError::NoBufferSpaceAvailable, "NoBufferSpaceAvailable"},
    {SocketError::IsConnected, "IsConnected"},
    {SocketError::NotConnected, "NotConnected"},
    {SocketError::Shutdown, "Shutdown"},
    {SocketError::TimedOut, "TimedOut"},
    {SocketError::ConnectionRefused, "ConnectionRefused"},
    {SocketError::HostDown, "HostDown"},
    {SocketError::HostUnreachable, "HostUnreachable"},
    {SocketError::ProcessLimit, "ProcessLimit"},
    {SocketError::SystemNotReady, "SystemNotReady"},
    {SocketError::VersionNotSupported, "VersionNotSupported"},
    {SocketError::NotInitialized, "NotInitialized"},
    {SocketError::Disconnecting, "Disconnecting"},
    {SocketError::TypeNotFound, "TypeNotFound"},
    {SocketError::HostNotFound, "HostNotFound"},
    {SocketError::TryAgain, "TryAgain"},
    {SocketError::NoRecovery, "NoRecovery"},
    {SocketError::NoData, "NoData"},
};

// One row of the translation table. `value` comes from the platform's errno macros, so its number
// may differ between systems while `code` stays the same.
struct FromErrno {
  int value;
  SocketError code;
};

// Several errno values may share a code: EACCES and EPERM both give AccessDenied, and EPIPE and
// ESHUTDOWN both give Shutdown. The search stops at the first match, so order matters only if two
// macros have the same number on some platform.
constexpr FromErrno kErrnos[] = {
    {ECANCELED, SocketError::OperationAborted},
    {EINTR, SocketError::Interrupted},
    {EACCES, SocketError::AccessDenied},
    {EPERM, SocketError::AccessDenied},
    {EFAULT, SocketError::Fault},
    {EINVAL, SocketError::InvalidArgument},
    {EMFILE, SocketError::TooManyOpenSockets},
    {ENFILE, SocketError::TooManyOpenSockets},
    {EWOULDBLOCK, SocketError::WouldBlock},
    {EINPROGRESS, SocketError::InProgress},
    {EALREADY, SocketError::AlreadyInProgress},
    {ENOTSOCK, SocketError::NotSocket},
    {EDESTADDRREQ, SocketError::DestinationAddressRequired},
    {EMSGSIZE, SocketError::MessageSize},
    {EPROTOTYPE, SocketError::ProtocolType},
    {ENOPROTOOPT, SocketError::ProtocolOption},
    {EPROTONOSUPPORT, SocketError::ProtocolNotSupported},
    {ESOCKTNOSUPPORT, SocketError::SocketNotSupported},
    {EOPNOTSUPP, SocketError::OperationNotSupported},
    {EPFNOSUPPORT, SocketError::ProtocolFamilyNotSupported},
    {EAFNOSUPPORT, SocketError::AddressFamilyNotSupported},
    {EADDRINUSE, SocketError::AddressAlreadyInUse},
    {EADDRNOTAVAIL, SocketError::AddressNotAvailable},
    {ENETDOWN, SocketError::NetworkDown},
    {ENETUNREACH, SocketError::NetworkUnreachable},
    {ENETRESET, SocketError::NetworkReset},
    {ECONNABORTED, SocketError::ConnectionAborted},
    {ECONNRESET, SocketError::ConnectionReset},
    {ENOBUFS, SocketError::NoBufferSpaceAvailable},
    {ENOMEM, SocketError::NoBufferSpaceAvailable},
    {EISCONN, SocketError::IsConnected},
    {ENOTCONN, SocketError::NotConnected},
    {EPIPE, SocketError::Shutdown},
    {ESHUTDOWN, SocketError::Shutdown},
    {ETIMEDOUT, SocketError::TimedOut},
    {ECONNREFUSED, SocketError::ConnectionRefused},
    {EHOSTDOWN, SocketError::HostDown},
    {EHOSTUNREACH, SocketError::HostUnreachable},
};

}  // namespace

// Searches the table from the top and returns the first match, so 10061 gives "ConnectionRefused"
// and -1 gives "SocketError".
std::string SocketErrorName(SocketError code) {
  for (const Named& named : kNames) {
    if (named.code == code) return named.name;
  }
  // Reached by platform numbers that were carried over untranslated: a code holding 2 comes out as
  // "2".
  return std::to_string(static_cast<std::int32_t>(code));
}

// Tries the operating-system categories, then the two resolver categories, and ends with the
// generic code. Whichever branch is taken, the message is the error's own text, so errors that
// share a code can still be told apart in the log.
SocketFailure DescribeFailure(const std::error_code& error) {
  // Held by reference because categories cannot be copied and are compared by identity, not by
  // content.
  const std::error_category& category = error.category();
  // Asio reports operating-system errors in a system category of its own.
  if (category == asio::system_category() || category == std::system_category() ||
      category == std::generic_category()) {
    // An error value of 0 has no row, so it falls through to the cast below and becomes Success.
    for (const FromErrno& entry : kErrnos) {
      if (entry.value == error.value()) return {entry.code, error.message()};
    }
    // The enum has a fixed 32-bit underlying type, so it can hold a number that has no enumerator.
    return {static_cast<SocketError>(error.value()), error.message()};
  }
  // Host lookup errors. TcpSocket also passes host_not_found through here when a resolver succeeds
  // but returns no addresses, which is reported as HostNotFound.
  if (category == asio::error::get_netdb_category()) {
    switch (error.value()) {
      case asio::error::host_not_found:
        return {SocketError::HostNotFound, error.message()};
      case asio::error::host_not_found_try_again:
        return {SocketError::TryAgain, error.message()};
      case asio::error::no_recovery:
        return {SocketError::NoRecovery, error.message()};
      case asio::error::no_data:
        return {SocketError::NoData, error.message()};
      // An unlisted value leaves the switch, fails the category test that follows and ends as the
      // generic code.
      default:
        break;
    }
  }
  // Lookup errors about the service or socket type, which Asio keeps in a category separate from
  // the host errors above.
  if (category == asio::error::get_addrinfo_category()) {
    switch (error.value()) {
      case asio::error::service_not_found:
        return {SocketError::TypeNotFound, error.message()};
      case asio::error::socket_type_not_supported:
        return {SocketError::SocketNotSupported, error.message()};
      default:
        break;
    }
  }
  // Asio's remaining categories end here, including the one that holds end-of-file.
  // TcpSocket::OnRead tests for eof before it calls this function, so a close by the peer is
  // reported as Shutdown and not as this generic code.
  return {SocketError::SocketError, error.message()};
}

}  // namespace HarlGame::Network
