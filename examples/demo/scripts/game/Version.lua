-- Which build of the scripts is running; the update server's copy says so.
return "scripts version 1"
