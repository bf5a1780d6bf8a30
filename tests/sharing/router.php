<?php
// The router of PHP's built-in server for the sharing service of the tests.
// With SHARING_MODE=endless it stands for a captive portal: every request,
// uploads and downloads alike, is answered 200 with a page that never ends.
// Otherwise the server goes on as usual (upload.php, or the stored file),
// except for /moved/<name>, which redirects to the stored file.

// A file moved elsewhere: /moved/<name> sends the client on to /Sorvanta/upload/<name>.
if (str_starts_with($_SERVER['REQUEST_URI'], '/moved/')) {
    http_response_code(302);
    header('Location: /Sorvanta/upload/' . substr($_SERVER['REQUEST_URI'], strlen('/moved/')));
    exit;
}

if ((getenv('SHARING_MODE') ?: '') !== 'endless') {
    // SHARING_DOWNLOAD_DELAY_MS: wait this long before serving a stored file
    // (logged as "held GET <path>" when the wait begins).
    // SHARING_HOLD_DOWNLOADS=1: the same line, then serve it only once the
    // file SHARING_RELEASE_FILE exists (at most a minute).
    $delay = intval(getenv('SHARING_DOWNLOAD_DELAY_MS') ?: '0');
    $hold = (getenv('SHARING_HOLD_DOWNLOADS') ?: '') === '1';
    if (($delay > 0 || $hold) && $_SERVER['REQUEST_METHOD'] === 'GET') {
        file_put_contents($_SERVER['DOCUMENT_ROOT'] . '/Sorvanta/upload/uploads.log',
                          'held GET ' . $_SERVER['REQUEST_URI'] . "\n", FILE_APPEND | LOCK_EX);
        usleep($delay * 1000);
        $release = getenv('SHARING_RELEASE_FILE') ?: '';
        for ($waited = 0; $hold && $waited < 60000 && !file_exists($release); $waited += 10) {
            usleep(10000);
            clearstatcache();
        }
    }
    return false;
}

file_put_contents($_SERVER['DOCUMENT_ROOT'] . '/Sorvanta/upload/uploads.log',
                  'endless answer to ' . $_SERVER['REQUEST_METHOD'] . ' ' . $_SERVER['REQUEST_URI'] . "\n",
                  FILE_APPEND | LOCK_EX);

header('Content-Type: text/html');
echo "<html><body>\n";
$line = str_repeat("<p>Please sign in to use this network.</p>\n", 64);
// Ends only when the client goes away (the next write then fails).
while (!connection_aborted()) {
    echo $line;
    flush();
    usleep(2000);
}
