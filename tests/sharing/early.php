<?php
// A sharing service that answers every upload with 200 as soon as the
// request's head has arrived, before reading the file, and stores nothing.
// PHP's built-in server reads a whole request before its scripts run, so
// this one speaks HTTP on its own socket, one connection at a time.
//
// Usage: php early.php <port> <folder of uploads.log>
// Anything but a POST is answered 404: nothing is ever stored.

$port = intval($argv[1] ?? '0');
$folder = $argv[2] ?? '.';

function logLine(string $folder, string $line): void
{
    file_put_contents($folder . '/uploads.log', $line . "\n", FILE_APPEND | LOCK_EX);
}

$server = stream_socket_server('tcp://127.0.0.1:' . $port, $errno, $errstr);
if ($server === false) {
    fwrite(STDERR, "$errstr\n");
    exit(1);
}

while (true) {
    $client = @stream_socket_accept($server, -1);
    if ($client === false) {
        continue;
    }
    stream_set_timeout($client, 2);

    // The head only, byte by byte, so that nothing of the body is read.
    $head = '';
    while (!str_ends_with($head, "\r\n\r\n") && strlen($head) < 65536) {
        $byte = fread($client, 1);
        if ($byte === false || $byte === '') {
            break;
        }
        $head .= $byte;
    }

    $requestLine = strtok($head, "\r\n") ?: '';
    if ($requestLine === '') {
        fclose($client);   // a probe that only connects
        continue;
    }

    if (str_starts_with($requestLine, 'POST ')) {
        logLine($folder, 'answered before reading ' . $requestLine);
        $body = 'Uploaded';
        fwrite($client, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " . strlen($body)
                        . "\r\nConnection: close\r\n\r\n" . $body);

        // Then the upload is read and dropped, so the client sees the answer
        // rather than a reset connection.
        $length = preg_match('/^Content-Length:\s*(\d+)/mi', $head, $m) ? intval($m[1]) : 0;
        while ($length > 0) {
            $chunk = fread($client, min($length, 8192));
            if ($chunk === false || $chunk === '') {
                break;
            }
            $length -= strlen($chunk);
        }
    } else {
        $body = '<html><body>Not Found</body></html>';
        fwrite($client, "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " . strlen($body)
                        . "\r\nConnection: close\r\n\r\n" . $body);
    }

    fclose($client);
}
